// QueueManagerC.so: the queue manager as a plug-in of the class registry, registered in the
// registry store as [HKEY_CLASSES_ROOT\QueueManagerC.Class1] Library=.../QueueManagerC.so.
#include <memory>

#include "platform/system/inifile.h"
#include "suite/viewer/queue_manager.h"

extern "C" __attribute__((visibility("default"))) void VelCreateObject(const char* progId, vel::DispatchPtr* out) {
    if (!progId || !out || !vel::SameText(progId, velviewer::kQueueManagerClass)) return;
    *out = std::make_shared<velviewer::QueueManager>();
}

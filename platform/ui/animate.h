#pragma once
// An animation control playing one of the system's stock clips (finding a file, copying,
// ...) between a start and a stop frame. Activating it starts the clip at its start frame;
// the system has no clips of its own here, so what is played is recorded, not drawn.
#include "platform/ui/control.h"

namespace vel {

enum class TCommonAVI { aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
                        aviRecycleFile, aviEmptyRecycle, aviDeleteFile };

class VEL_API TAnimate : public TWinControl {
    VEL_CLASS(TAnimate, TWinControl)
public:
    explicit TAnimate(TComponent* owner);

    TCommonAVI CommonAVI() const { return commonAvi_; }
    void SetCommonAVI(TCommonAVI value);
    int StartFrame() const { return startFrame_; }
    void SetStartFrame(int value) { startFrame_ = value < 1 ? 1 : value; }
    // 0: the clip's last frame.
    int StopFrame() const { return stopFrame_; }
    void SetStopFrame(int value) { stopFrame_ = value < 0 ? 0 : value; }
    // 0: repeat until stopped.
    int Repetitions() const { return repetitions_; }
    void SetRepetitions(int value) { repetitions_ = value < 0 ? 0 : value; }
    // An animation without a clip cannot run.
    bool Active() const { return active_; }
    void SetActive(bool value);
    // The frame shown: the start frame once activated.
    int Frame() const { return frame_; }

private:
    TCommonAVI commonAvi_ = TCommonAVI::aviNone;
    int startFrame_ = 1;
    int stopFrame_ = 0;
    int repetitions_ = 0;
    bool active_ = false;
    int frame_ = 0;
};

}  // namespace vel

/*
 * Registers TAnimate's published properties with getters and setters; CommonAVI is an enum whose
 * integer value is converted to and from TCommonAVI by plain casts. Playback is active only while
 * a clip is chosen. Changing the clip stops playback, and each activation restarts from StartFrame
 * and repaints.
 */
#include "platform/ui/animate.h"

namespace vel {

VEL_DEFINE_COMPONENT(TAnimate,
    b.Enum("CommonAVI", std::vector<std::string>{"aviNone", "aviFindFolder", "aviFindFile", "aviFindComputer",
                                                  "aviCopyFiles", "aviCopyFile", "aviRecycleFile", "aviEmptyRecycle",
                                                  "aviDeleteFile"},
           [](TAnimate& c) { return static_cast<int>(c.CommonAVI()); },
           [](TAnimate& c, int v) { c.SetCommonAVI(static_cast<TCommonAVI>(v)); });
    b.Int("StartFrame", [](TAnimate& c) { return c.StartFrame(); }, [](TAnimate& c, int v) { c.SetStartFrame(v); });
    b.Int("StopFrame", [](TAnimate& c) { return c.StopFrame(); }, [](TAnimate& c, int v) { c.SetStopFrame(v); });
    b.Int("Repetitions", [](TAnimate& c) { return c.Repetitions(); }, [](TAnimate& c, int v) { c.SetRepetitions(v); });
    b.Bool("Active", [](TAnimate& c) { return c.Active(); }, [](TAnimate& c, bool v) { c.SetActive(v); }))

TAnimate::TAnimate(TComponent* owner) : TWinControl(owner) {
    // Default size in pixels, before any stored properties are applied.
    width_ = 100;
    height_ = 80;
}

void TAnimate::SetCommonAVI(TCommonAVI value) {
    // Changing the clip stops the one playing.
    if (value != commonAvi_) SetActive(false);
    // Deactivating first ensures the old clip never plays under the new setting.
    commonAvi_ = value;
}

void TAnimate::SetActive(bool value) {
    // SetActive(true) leaves the control inactive while no clip is chosen.
    active_ = value && commonAvi_ != TCommonAVI::aviNone;
    // Every activation, even while already active, restarts at startFrame_; stopping resets the
    // frame to 0.
    frame_ = active_ ? startFrame_ : 0;
    Repaint();
}

}  // namespace vel

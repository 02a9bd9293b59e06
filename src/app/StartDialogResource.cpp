// Resource 101, the start dialog: its controls in dialog units.
#include "app/StartDialog.h"

namespace {

using Kind = DialogControlKind;

// The ids tie each control to onCommand and optionOf; the texts have no case there and share -1.
// The check boxes need the automatic kind: a click flips the tick by itself, while onCommand flips
// just the flag.
const DialogControlTemplate startDialogControls[] = {
    {kStartButton, Kind::PushButton, "start", true, 158, 63, 66, 14},
    {kExitButton, Kind::PushButton, "exit", true, 158, 79, 66, 14},
    {kFullScreenBox, Kind::AutoCheckBox, "FullScreen", true, 6, 18, 64, 8},
    {-1, Kind::StaticText, "TRVN / Ysel     <Norvik Scene Meeting Invitation>", true, 6, 1, 218, 8},
    {kSoftwareVertexBox, Kind::AutoCheckBox, "SoftwareVertexProcessing", false, 213, 9, 11, 10},
    {kCreateMidiBox, Kind::AutoCheckBox, "CreateDemoUsingMidi", false, 211, 8, 13, 10},
    {kResolutionList, Kind::ListBox, "", true, 6, 59, 91, 34},
    {-1, Kind::StaticText, "Resolution", true, 6, 49, 34, 8},
    {kTarget16BitBox, Kind::AutoCheckBox, "16BitTarget", true, 6, 26, 53, 8},
    {kGlowBox, Kind::AutoCheckBox, "Glow", false, 184, 8, 11, 10},
    {kStencilBox, Kind::AutoCheckBox, "Stencil", false, 205, 8, 11, 10},
    {kTextures16BitBox, Kind::AutoCheckBox, "16BitTextures", true, 6, 34, 61, 8},
    {kAdapterCombo, Kind::ComboBox, "", true, 84, 17, 140, 30},
    {kSoundDriverCombo, Kind::ComboBox, "", true, 84, 32, 140, 30},
};

// The controls fit inside 233 by 101: the exit button ends at 158 + 66 = 224 across and 79 + 14 =
// 93 down.
const DialogTemplate startDialogResource = {
    "Arial", 8, 233, 101, startDialogControls,
    static_cast<int>(sizeof(startDialogControls) / sizeof(startDialogControls[0])),
};

}  // namespace

// Must run before CreateDialogA asks for this number, as openStartDialog does. The template is
// static, so the pointer stays valid.
void registerStartDialogResource() { dialogRegisterResource(kStartDialogResource, &startDialogResource); }

#pragma once

namespace kc {

// The toolbar's places, in the order they stand: the leading group (Delete, Add, Design, Fit to
// material), the centre (the connection pill) and the trailing group (Focus, Frame, the run
// buttons). A place shows once a feature registers its item (`KestrelcutApp::setToolbarItem`).
enum class ToolbarPlace {
    deleteMenu,
    addMenu,
    designToggle,
    fitToMaterial,
    connectionPill,
    focus,
    frame,
    runButtons,
};

// The sheets and window-wide warnings other features attach to the window, in the order the
// window attaches them (`KestrelcutApp::setSheet`). A control that raises one of them is left
// out of the toolbar, the menus and the start card until its sheet exists.
enum class WindowSheet {
    startChecklist,  // `showStartChecklist`
    cropPhoto,       // the photo crop sheet
    materialTest,    // the window's own `showMaterialTest`
    infraredWarning, // `confirmInfrared`
    myLaserHooks,    // the My laser sheet, its alerts and its task
    rotarySetup,     // `showRotarySetup`
    aimCalibration,  // `showAimCalibration`
    focusGuide,      // `showFocusGuide`
};

} // namespace kc

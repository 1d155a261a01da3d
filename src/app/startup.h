// Start-up: the application's title, its three windows in their fixed order,
// the About window alone first, then the input window as the main window.
#pragma once

class QApplication;

namespace pravex::app {

inline constexpr char kApplicationTitle[] = "Pravex";
inline constexpr char kDesktopFileName[] = "pravex";

// The application's name as the window system lists it.
void SetApplicationTitle(QApplication& app);
// PXIn, PXAbout and PXout, in this order, all hidden.
void CreateWindows();
// The About window modally and alone; once it is closed, by its button or its
// title bar, the input window on screen.
void ShowStartWindows();
// The windows go, in the reverse order of their creation.
void DestroyWindows();
// The whole run: returns the program's exit code, 0.
int RunPravex(QApplication& app);

}  // namespace pravex::app

// The short manual on the input window's "About" page.
#pragma once

namespace pravex {

// Plain lines; paragraphs are single lines that the view wraps.
extern const char kHelpText[];

}  // namespace pravex

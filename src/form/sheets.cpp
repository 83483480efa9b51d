/*
 * Decodes the two compiled-in sprite sheets from their XPM text, anew on every call.
 */
#include "form/sheets.h"

#include <iterator>

#include "platform/xpm.h"

namespace gorimon {
namespace {
#include "sheet_a.xpm"
#include "sheet_b.xpm"
}  // namespace

platform::Surface LoadSheetA() { return platform::LoadXpm(sheet_a_xpm, std::size(sheet_a_xpm)); }
platform::Surface LoadSheetB() { return platform::LoadXpm(sheet_b_xpm, std::size(sheet_b_xpm)); }

}  // namespace gorimon

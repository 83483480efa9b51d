#include "form/sheets.h"

#include <iterator>

#include "platform/xpm.h"

namespace gorimon {
namespace {
#include "icon128.xpm"
#include "icon16.xpm"
#include "icon32.xpm"
#include "sheet_a.xpm"
#include "sheet_b.xpm"
}  // namespace

platform::Surface LoadSheetA() { return platform::LoadXpm(sheet_a_xpm, std::size(sheet_a_xpm)); }
platform::Surface LoadSheetB() { return platform::LoadXpm(sheet_b_xpm, std::size(sheet_b_xpm)); }

platform::Surface LoadIcon(int size) {
  if (size <= 16) return platform::LoadXpm(icon16_xpm, std::size(icon16_xpm));
  if (size <= 32) return platform::LoadXpm(icon32_xpm, std::size(icon32_xpm));
  return platform::LoadXpm(icon128_xpm, std::size(icon128_xpm));
}

}  // namespace gorimon

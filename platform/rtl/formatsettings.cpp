#include "platform/rtl/formatsettings.h"

namespace qel {

TFormatSettings LibraryFormatSettings() {
  // The member initialisers hold the library's own defaults.
  return TFormatSettings{};
}

TFormatSettings& DefaultFormatSettings() {
  static TFormatSettings settings = LibraryFormatSettings();
  return settings;
}

}  // namespace qel

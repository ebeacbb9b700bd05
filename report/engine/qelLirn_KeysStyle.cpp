/*
 * Connects the style keys with their handlers. The default-font handlers write straight into the
 * run: size and style are only kept there, and the font name triggers the registration that uses
 * them, so order in the script matters. The column keys have no code of their own here and take
 * shared handlers that mark their arguments when the key is read and finish when it ends.
 */
#include "report/engine/qelLirn_KeysStyle.h"

#include <string>

#include "core/qelunits.h"
#include "platform/rtl/rtlmath.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

std::string StyleArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// Only this key registers the default font, with the size and style that
// DEFSIZE and DEFSTYLE gave before it.
void KeyDefFont(TRF* run) {
  run->FDefFontName = StyleArg(run);
  // The call takes no arguments, so the name has to be in the run first. A DEFSIZE or DEFSTYLE
  // after this key changes its field but registers no font until the next DEFFONT.
  run->AddDefaultFont();
}

// Points to half points, halves to even (10.25 gives 20).
void KeyDefSize(TRF* run) {
  run->FDefFontSize = static_cast<std::int32_t>(Round(StrToFloatDot(StyleArg(run)) * 2));
}

void KeyDefStyle(TRF* run) { run->FDefFontStyle = FontStyleFromLetters(StyleArg(run)); }

}  // namespace

void RegisterLirnStyleKeys() {
  RegisterKeyHandlers(keyColor, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(keyBgColor, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(keyDefFont, &KeyDefFont, nullptr);
  RegisterKeyHandlers(keyDefSize, &KeyDefSize, nullptr);
  RegisterKeyHandlers(keyDefStyle, &KeyDefStyle, nullptr);
  RegisterKeyHandlers(keyFont, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(keySize, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(keyStyle, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(keyRotate, &KeyMarkHotArgs, &KeyLayersAllEnd);
  // Borders and margins finish through KeyBorderEnd, not through the layer handler used by the
  // keys above.
  RegisterKeyHandlers(keyBorderColor, &KeyMarkHotArgs, &KeyBorderEnd);
  RegisterKeyHandlers(keyBorderStyle, &KeyMarkHotArgs, &KeyBorderEnd);
  RegisterKeyHandlers(keyBorder, &KeyMarkHotArgs, &KeyBorderEnd);
  RegisterKeyHandlers(keyMarg, &KeyMarkHotArgs, &KeyBorderEnd);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysStyleRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysStyle", &RegisterLirnStyleKeys, nullptr});
}  // namespace

}  // namespace qel

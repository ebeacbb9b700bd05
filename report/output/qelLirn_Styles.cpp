#include "report/output/qelLirn_Styles.h"

#include <array>

namespace qel {

namespace {

constexpr std::array<const char*, lsEngrave + 1> RtfLineStyleWords = {
    "s",      "s",      "dot",    "dash",     "dashdd", "dashd",  "dashsm",
    "dashdotstr", "db", "wavy",   "wavydb",   "triple", "tnthsg", "thtnsg",
    "tnthtnsg", "tnthlg", "thtnlg", "tnthtnlg", "emboss", "engrave",
};

}  // namespace

const char* LineStyleToRTF(TLineStyle style) {
  const auto index = static_cast<size_t>(style);
  return index < RtfLineStyleWords.size() ? RtfLineStyleWords[index] : RtfLineStyleWords[0];
}

}  // namespace qel

// The parameters a window is created with: what a control's creation step
// may change before its window exists.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;             // window style flags
  std::uint32_t ExStyle = 0;           // extended window style flags
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::uint32_t WindowClassStyle = 0;  // class style flags (the drop shadow is one of them)
  std::string WinClassName;

  friend bool operator==(const TCreateParams&, const TCreateParams&) = default;
};

}  // namespace qel

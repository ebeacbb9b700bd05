// The order in which the program's units come up and go down.
//
// C++ gives no order between the static initialisers of different files, and
// the units of this program depend on each other's start-up (the environment
// must exist before a service is stored in it, the script engine before a
// class is registered with it). So a unit does no work in a static
// initialiser; it registers an entry with its rank instead:
//
//   namespace {
//   void InitializeQelcls() { ... }
//   void FinalizeQelcls() { ... }
//   [[maybe_unused]] const bool qelclsRegistered =
//       RegisterUnit({UnitRank::qelcls, "qelcls", &InitializeQelcls, &FinalizeQelcls});
//   }
//
// The names carry the unit's name because a folder's files are compiled in
// batches, where two files' unnamed namespaces are one. The main block runs every entry in the order of the ranks, then at
// exit the finalisations of those that were initialised, in reverse.
#pragma once

#include <vector>

namespace qel {

// Ranks of the units that initialise something, in the order they come up.
// Units of the same group share a rank and come up by name. Units not listed
// here take a rank between their neighbours.
namespace UnitRank {
inline constexpr int envhook = 100;
inline constexpr int qelmessages = 200;
inline constexpr int qelsys = 300;
inline constexpr int qelcls = 400;
inline constexpr int qelco = 500;
inline constexpr int qellib = 600;
inline constexpr int qelcodeh = 700;
inline constexpr int qelcoder = 800;
inline constexpr int qelcode2 = 900;
inline constexpr int qeldbdesc = 1000;
inline constexpr int qelvalues = 1100;
inline constexpr int qeldb = 1200;
inline constexpr int qelappIntf = 1300;
inline constexpr int qeltextstyles = 1400;
inline constexpr int qelappserverintf = 1500;
inline constexpr int qellib99 = 1600;
inline constexpr int qelsearchobj = 1700;
inline constexpr int qelmenus = 1800;
inline constexpr int qelprgs = 1900;
inline constexpr int qeldblists = 2000;
inline constexpr int qeldatasource = 2100;
inline constexpr int qelfieldutil = 2200;
inline constexpr int qelzeos = 2300;
inline constexpr int qellookup = 2400;
inline constexpr int qeldsgn = 2500;
inline constexpr int qelActnCtrls = 2600;
inline constexpr int qelbasef = 2700;
inline constexpr int qelutilf = 2800;
inline constexpr int qelcalcf = 2900;
inline constexpr int qeldatef = 3000;
inline constexpr int qeltabfr = 3100;
inline constexpr int qelaccessctrls = 3200;
inline constexpr int qeldbnavigator = 3300;
inline constexpr int qeldm = 3400;
inline constexpr int qeladm = 3500;
inline constexpr int qelobjdm = 3600;
inline constexpr int qeldbgbfr = 3700;
inline constexpr int qeldbrecgrid = 3800;
inline constexpr int qeldbgrids = 3900;
inline constexpr int qelpassf = 4000;
inline constexpr int qelgridfr = 4100;
inline constexpr int qelcompdm = 4200;
inline constexpr int qeltreedm = 4300;
inline constexpr int qelzeossetup = 4400;
inline constexpr int QELProtocol = 4500;
inline constexpr int reportUnits = 4600;  // the report units and qelmemo
inline constexpr int qeljobfr = 4700;
inline constexpr int qelmainf = 4800;
inline constexpr int qelsearchgrid = 4900;
inline constexpr int qelsearchf = 5000;
inline constexpr int qelbrowf = 5100;
inline constexpr int qelglobals = 5200;
inline constexpr int scriptLibrary = 5300;  // registration of the script library
inline constexpr int qelselectf = 5400;
inline constexpr int qelparamfr = 5500;
inline constexpr int qelrecgridfr = 5600;
inline constexpr int qelbasedfr = 5700;
inline constexpr int qelwizf = 5800;
inline constexpr int stepClasses = 5900;  // qellib95 to qellib98
inline constexpr int frameUnits = 6000;   // tree, wizard, card, access and client frames
inline constexpr int qelwizrepdm = 6100;
}  // namespace UnitRank

using TUnitProc = void (*)();

struct TUnitEntry {
  int Rank = 0;
  const char* Name = "";
  TUnitProc Initialize = nullptr;  // either may be nil
  TUnitProc Finalize = nullptr;
};

// A table of unit entries that initialises them in the order of their ranks
// (the same rank by name) and finalises them in reverse.
class TUnitRegistry {
public:
  void Register(const TUnitEntry& entry) { registered_.push_back(entry); }
  // An exception of an initialisation stops the start-up and passes on; the
  // units initialised before it (and the failing one, which may hold
  // something half-made) are still finalised by Finalize. A second call does
  // nothing.
  void Initialize();
  // An exception of one finalisation is reported on standard error and does
  // not stop the others.
  void Finalize();
  bool Initialized() const noexcept { return started_; }

private:
  std::vector<TUnitEntry> registered_;
  std::vector<TUnitEntry> initialized_;  // in the order they came up
  bool started_ = false;
};

// The program's units. RegisterUnit is called from a static initialiser of
// the unit, so before InitializeUnits; it answers true (for that initialiser).
bool RegisterUnit(const TUnitEntry& entry);
void InitializeUnits();
void FinalizeUnits();
bool UnitsInitialized() noexcept;

// Initialises the units for its lifetime (the main block's frame).
class TUnitsScope {
public:
  // A failed start-up finalises what came up before it passes the error on.
  TUnitsScope() {
    try {
      InitializeUnits();
    } catch (...) {
      FinalizeUnits();
      throw;
    }
  }
  ~TUnitsScope() { FinalizeUnits(); }
  TUnitsScope(const TUnitsScope&) = delete;
  TUnitsScope& operator=(const TUnitsScope&) = delete;
};

}  // namespace qel

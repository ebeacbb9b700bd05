// What loading the list model costs: LISTS and LISTFLD rows in memory read
// into the registry, the link chains resolved, the titles aligned and the
// links updated. Run at two sizes, so that a step whose time grows faster
// than the rows shows in the ratio; each size runs three times and the
// fastest run counts, and the times are the thread's processor time, so
// that a machine busy with other work disturbs the figures less.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "core/qelcls.h"
#include "data/qeldblists.h"
#include "platform/db/memdataset.h"

namespace {

using namespace qel;
// The processor time of this thread, in seconds.
struct Clock {
  using time_point = double;
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};

double Seconds(double since) { return Clock::now() - since; }

constexpr int kFieldsPerList = 20;

std::string ListName(int list) {
  char name[16];
  std::snprintf(name, sizeof name, "L%05d", list);
  return name;
}

std::unique_ptr<TMemDataSet> ListRows(int lists) {
  auto* table = Create<TMemDataSet>(nullptr);
  for (const char* name : {"ROOTID", "NAME", "OBJECTNAME", "ALIASID", "PRIMARYFIELDS", "INSERTSQL", "TTLALIASES"})
    table->FieldDefs()->Add(name, ftString, 80, false);
  table->FieldDefs()->Add("PARENTID", ftInteger, 0, false);
  table->CreateDataSet();
  for (int i = 0; i < lists; ++i) {
    const std::string name = ListName(i);
    table->AppendRecord({Variant(name), Variant("Список " + name), Variant("V_" + name + " :ID, :FILTER"),
                         Variant("QEL"), Variant("ID"), Variant("EXEC " + name + "_I :1, :2"),
                         Variant("ORD=(NAME)"), Variant(i % 10 == 0 ? 777 : 0)});
  }
  return std::unique_ptr<TMemDataSet>(table);
}

// Twenty fields per list; every fifth links to the next list and leads on to
// the next linked field; every third has a three-line title.
std::unique_ptr<TMemDataSet> FieldRows(int lists) {
  auto* table = Create<TMemDataSet>(nullptr);
  for (const char* name : {"ROOTID", "FIELDNAME", "LINKLISTID", "LINKID", "NEXTFIELDNAME", "DISPLAYFORMAT",
                           "EDITFORMAT", "NAME", "DISPLAYLABEL", "HINT", "SELFFIELDNAME", "PARENTFIELDNAME",
                           "PARAMNAME", "DEFAULTVALUE"})
    table->FieldDefs()->Add(name, ftString, 80, false);
  for (const char* name : {"SEARCH", "VISIBLE", "PROPERTYVISIBLE"}) table->FieldDefs()->Add(name, ftBoolean, 0, false);
  for (const char* name : {"DISPLAYWIDTH", "INDEX", "TAG"}) table->FieldDefs()->Add(name, ftInteger, 0, false);
  table->CreateDataSet();
  for (int list = 0; list < lists; ++list) {
    const std::string root = ListName(list);
    for (int f = 0; f < kFieldsPerList; ++f) {
      const std::string name = "F" + std::to_string(f);
      const bool linked = f % 5 == 0;
      const std::string title = f % 3 == 0 ? "Поле~'номер~'" + std::to_string(f) : "Поле " + std::to_string(f);
      table->Append();
      table->FieldByName("ROOTID")->SetAsString(root);
      table->FieldByName("FIELDNAME")->SetAsString(name);
      table->FieldByName("LINKLISTID")->SetAsString(linked ? ListName((list + 1) % lists) : "");
      table->FieldByName("LINKID")->SetAsString(linked ? "Link" + std::to_string(f) : "");
      table->FieldByName("NEXTFIELDNAME")
          ->SetAsString(linked && f + 5 < kFieldsPerList ? "F" + std::to_string(f + 5) : "");
      table->FieldByName("NAME")->SetAsString(title);
      table->FieldByName("DISPLAYLABEL")->SetAsString(title);
      table->FieldByName("VISIBLE")->SetAsBoolean(true);
      table->FieldByName("DISPLAYWIDTH")->SetAsInteger(10);
      table->FieldByName("INDEX")->SetAsInteger(f);
      table->FieldByName("TAG")->SetAsInteger(f);
      table->Post();
    }
  }
  return std::unique_ptr<TMemDataSet>(table);
}

struct Figures {
  double lists, fields, chains, titles, links;
  double wall;  // the five steps by the wall clock
  double Total() const { return lists + fields + chains + titles + links; }
};

Figures RunOnce(int lists) {
  auto listRows = ListRows(lists);
  auto fieldRows = FieldRows(lists);
  DefaultDescList = nullptr;
  TQELDescList* registry = GetDescList();
  DefaultDescList = registry->Lists();
  Figures figures{};
  const auto wallStart = std::chrono::steady_clock::now();
  auto start = Clock::now();
  registry->LoadListsFrom(listRows.get());
  figures.lists = Seconds(start);
  start = Clock::now();
  registry->LoadPropsFrom(fieldRows.get());
  figures.fields = Seconds(start);
  start = Clock::now();
  registry->ResolveLinkChains();
  figures.chains = Seconds(start);
  start = Clock::now();
  for (int i = 0; i < registry->Lists()->Count(); ++i) AlignFieldTitles(ListDescByIndex(registry->Lists(), i));
  figures.titles = Seconds(start);
  start = Clock::now();
  registry->UpdateLinks();
  figures.links = Seconds(start);
  figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  delete registry;
  return figures;
}

Figures Run(int lists, Figures* first = nullptr) {
  Figures best = RunOnce(lists);
  if (first) *first = best;
  for (int round = 1; round < 3; ++round) {
    const Figures next = RunOnce(lists);
    if (next.Total() < best.Total()) best = next;
  }
  return best;
}

void Print(const char* label, int lists, const Figures& f) {
  const int fields = lists * kFieldsPerList;
  std::printf("%s: %d lists, %d field rows: %.3f s in all (%.3f s by the wall clock; lists %.3f, fields %.3f, chains %.3f, "
              "titles %.3f, update %.3f); %.1f us per list, %.1f us per field\n",
              label, lists, fields, f.Total(), f.wall, f.lists, f.fields, f.chains, f.titles, f.links,
              f.lists / lists * 1e6, (f.fields + f.chains + f.titles + f.links) / fields * 1e6);
}

}  // namespace

int main() {
  RootEnv = Create<TRootEnv>();
  RunOnce(100);  // warm-up
  const Figures half = Run(500);
  Figures cold{};
  const Figures full = Run(1000, &cold);
  Print("half", 500, half);
  Print("full", 1000, full);
  // The first run at full size also grows the heap, which later runs reuse.
  Print("full, first run", 1000, cold);
  std::printf("growth from half to full (2.0 is linear): lists %.2f, fields %.2f, chains %.2f, titles %.2f, "
              "in all %.2f\n",
              full.lists / half.lists, full.fields / half.fields, full.chains / half.chains,
              full.titles / half.titles, full.Total() / half.Total());
  std::printf("goal: under 0.5 s in all for 1,000 lists: %s\n", full.Total() < 0.5 ? "met" : "missed");
  delete RootEnv;
  RootEnv = nullptr;
  return 0;
}

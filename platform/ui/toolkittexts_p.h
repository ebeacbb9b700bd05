// The toolkit's own words (its context menus, its dialogs' buttons and
// labels, its tool tips) in Russian, as the rest of the program speaks.
#pragma once

namespace qel::detail {

// Gives the application the Russian texts: the toolkit's own translation
// where the system has it, and over it the program's own texts, which
// cover everything a user meets where that translation is missing.
void InstallToolkitTexts();

}  // namespace qel::detail

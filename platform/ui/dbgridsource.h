// What a form needs to know of a class-library data grid without seeing its
// option names, which the framework's own grid uses as well.
#pragma once

namespace qel {

class TDataSource;
class TObject;

// The data source of a class-library data grid that is not read-only and
// allows editing; nil for any other object.
TDataSource* EditableDBGridDataSource(TObject* control);

}  // namespace qel

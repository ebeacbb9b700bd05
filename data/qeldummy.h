// Reaching members of library classes that they do not publish.
//
// ReadSubObjectProperty lets form text set a property of an object that a
// component holds inside as if the property were the component's own: a
// component's OnPropertyNotFound handler offers its inner objects in turn
// until one takes the pending property.
#pragma once

namespace qel {

class TObject;
class TReader;

// Reads the reader's pending property into the published property of that
// name of `subObject` and marks it consumed; false (nothing read) when the
// object is nil or publishes no such property.
bool ReadSubObjectProperty(TReader& reader, TObject* subObject);

}  // namespace qel

program p;
var t: TTestThing;
type TOther = class end;
begin
  t := New('TOther');
  Print(t.Count);
end.

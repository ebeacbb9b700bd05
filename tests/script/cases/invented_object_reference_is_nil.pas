program p;
var t: TTestThing;
begin
  t := 123456789;
  Print(t.Count);
end.

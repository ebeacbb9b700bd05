program p;
var t: TTestThing;
begin
  Thing.Count := 1;
  Thing.Bump;
  Thing.Bump;
  Print(Thing.Count);
  Print(Thing.Sum(10, 20));
  t := Thing;
  t.Bump;
  Print(t.Sum(0, 0));
end.

program p;
type TBox = class
  FValue: Integer;
end;
var b: TBox;
begin
  b := New('TBox');
  b.FValue := 1;
  Free(b);
  Print(b.FValue);
end.

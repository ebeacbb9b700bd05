program p;
var a: Integer;
begin
  a := 2147483647;
  a := a * 2;
  Print(a mod 2);
  Print(a mod 0);
end.

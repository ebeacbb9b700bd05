program p;
var x, y: Integer;
begin
  Print(x);
  Print(x = 0);
  Print(x = '');
  y := x + 1;
  Print(y);
end.

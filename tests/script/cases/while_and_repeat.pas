program p;
var n: Integer;
begin
  n := 0;
  while n < 3 do n := n + 1;
  Print(n);
  repeat n := n - 1 until n = 0;
  Print(n);
  repeat
    n := n + 5;
    n := n * 2
  until n > 100;
  Print(n);
end.

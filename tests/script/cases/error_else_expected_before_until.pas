program p;
var x: Integer;
begin
  repeat if x = 1 then x := 2 until x = 2;
end.

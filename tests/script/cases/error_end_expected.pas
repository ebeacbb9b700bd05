program p;
var x: Integer;
begin
  x := 1;

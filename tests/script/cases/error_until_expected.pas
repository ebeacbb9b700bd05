program p;
var x: Integer;
begin
  repeat x := 1;

program p;
var b: Boolean;
begin
  b := 1 < 2 < 3;
end.

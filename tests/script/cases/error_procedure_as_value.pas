program p;
var x: Integer;
procedure Q;
begin
end;
begin
  x := Q;
end.

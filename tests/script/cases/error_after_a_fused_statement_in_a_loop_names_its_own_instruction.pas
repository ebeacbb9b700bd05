program p;
var i, x: Integer;
begin
  x := 0;
  for i := 1 to 3 do begin
    x := x + i mod 7;
    if i = 2 then Raise('boom');
  end;
end.

program p;
begin
  Cells 1 := 2;
end.

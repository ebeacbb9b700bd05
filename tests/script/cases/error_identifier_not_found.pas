program p;
begin
  Nobody := 1;
end.

program p;
begin
  Abc! := 1;
end.

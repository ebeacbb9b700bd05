program p;
begin
  Print('abc);
end.

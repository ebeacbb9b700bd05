program p;
begin
  Print 5;
end.

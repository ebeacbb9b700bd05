program p;
begin
  Answer := 1;
end.

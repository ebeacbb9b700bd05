program p;
begin
  for q := 1 to 2 do Print(q);
end.

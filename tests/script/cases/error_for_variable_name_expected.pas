program p;
begin
  for 5 := 1 to 2 do;
end.

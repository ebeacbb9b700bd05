program p;
begin
  for Self := 1 to 2 do Print(1);
end.

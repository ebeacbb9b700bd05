program p;
begin
  Print(Thing.Sum(1 2));
end.

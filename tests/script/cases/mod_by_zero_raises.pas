program p;
begin
  Print(7 mod 3);
  Print(-7 mod 3);
  Print(7 mod 0);
end.

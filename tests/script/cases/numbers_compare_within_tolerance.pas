program p;
begin
  Print(1.00001 = 1);
  Print(1.001 = 1);
  Print(1.00005 <> 1);
  Print(1.0002 > 1);
  Print(1.00009 > 1);
  Print(2 >= 2.00009);
  Print(True = -1);
end.

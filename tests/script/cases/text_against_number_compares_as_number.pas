program p;
begin
  Print('5' < 10);
  Print('10' = 10.00001);
  Print('abc' < 'abd');
  Print('abc' < 10);
end.

program p;
begin
  Print(2 + 3 * 4);
  Print((2 + 3) * 4);
  Print(-(5) + +2);
  Print(10 - 2 - 3);
  Print(1 shl 4);
  Print(256 shr 2);
  Print(6 and 3);
  Print(6 or 3);
  Print(6 xor 3);
  Print(not 0);
  Print(True and False);
  Print(True or False);
  Print(not True);
  Print(2147483647 + 1);
  Print('ab' + 'cd');
  Print('5' + 1);
end.

program p;
var s, t: Variant; i, same: Integer;
begin
  OutType(Copy(12345, 2, 3));
  Out(Copy('abcdef', '2', 2.0));
  OutType(Length(12345));
  s := 'a long text, longer than a short text block keeps in itself';
  s := Copy(s, 3, 4);
  Out(s);
  t := Copy(s, 2, 1) + Copy(s, 4, 1);
  Out(t);
  s := '';
  t := Copy('xyz', 3, 1);
  Out(t);
  Out(Length(t));
  s := 'abc';
  t := Copy(s, 1, 3);
  t := t + 'd';
  Out(s);
  Out(t);
  same := 0;
  for i := 1 to Length(s) do
    if Copy(s, i, 1) = Copy('cba', 4 - i, 1) then same := same + 1;
  Out(same);
  OutType(Copy(s, 2, 0));
end.

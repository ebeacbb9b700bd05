program p;
var s, t, u: String;
    i: Integer;
begin
  s := 'a';
  t := 'bc';
  for i := 1 to 3 do s := s + t;
  u := s;
  s := s + s;
  Print(s);
  Print(u);
  i := 5;
  i := i + i;
  Print(i);
  s := s + i;
end.

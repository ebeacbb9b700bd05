program p;
var s, t: String;
    i: Integer;
begin
  s := '';
  for i := 1 to 5 do s := s + 'ab';
  t := s;
  s := s + '!';
  Print(s);
  Print(t);
  s := s + s;
  Print(s);
end.

program p;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 100000 do s := s + Answer;
  Print(s);
  Print(Answer);
end.

program p;
var i, j: Integer; s: String;
begin
  { Two dimensions: the handlers get copies of both indices. }
  i := 1;
  j := 2;
  s := 'one-two';
  Grid[i, j] := s;
  Grid[j, i] := 'two-one';
  Print(Grid[i, j]);
  Print(Grid[j, i]);
  Print(Grid[i, i]);
  Print(i);
  Print(j);
  Print(s);
  { One index, read from a variable in a loop and written back. }
  for i := 1 to 3 do Row[i] := i * 10;
  j := 0;
  for i := 1 to 3 do j := j + Row[i];
  Print(j);
  s := 'kept';
  Row[2] := s;
  Print(Row[2] + ' ' + s);
  Print(i);
end.

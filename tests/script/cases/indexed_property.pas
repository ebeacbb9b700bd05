program p;
begin
  Cells[1] := 'one';
  Cells[2] := Cells[1] + '+';
  Print(Cells[2]);
  Print(Cells[3]);
end.

program p;
{ An indexed property of one index served by its native handlers: an error
  of a handler names its instruction, and a text written or read stays
  shared, never changed through another holder }
function ReadBad: Integer;
var k: Integer;
begin
  k := 'abc';
  Result := Cells[k];
end;
function WriteBad: Integer;
var k: Integer;
begin
  k := 'abc';
  Cells[k] := 1;
  Result := 0;
end;
var i: Integer; s, t: String;
begin
  CallCatch('ReadBad');
  CallCatch('WriteBad');
  s := 'kept';
  i := 1;
  Cells[i] := s;
  s := s + '!';
  Print(Cells[i]);
  Print(s);
  t := Cells[i];
  t := t + '?';
  Print(Cells[i]);
  Print(t);
  Cells[i + 1] := Cells[i] + '+';
  i := i + 1;
  Print(Cells[i]);
  Print(Cells[i] < Cells[i - 1]);
  Print(Cells[i] > Cells[i - 1]);
  Print(i);
end.

program p;
{ An indexed property read with a variable and compared with another
  variable, on either side, in the loops of a sort, the step of the loop
  jumping back: what each instruction does, and errors named at their own }
function ReadBad: Integer;
var k: Integer; s: String;
begin
  k := 'abc';
  s := 'x';
  while Cells[k] < s do k := k + 1;
  Result := k;
end;
function ReadBadOnTheRight: Integer;
var k: Integer; s: String;
begin
  k := 'abc';
  s := 'x';
  while s < Cells[k] do k := k - 1;
  Result := k;
end;
function CompareBad: Integer;
var k: Integer; s: String;
begin
  k := 0;
  s := 'abc';
  while Cells[k] < s do k := k + 1;
  Result := k;
end;
var i, j, n: Integer; p: String;
begin
  Cells[0] := 'b';
  Cells[1] := 'd';
  Cells[2] := 'a';
  Cells[3] := 'e';
  Cells[4] := 'c';
  p := 'c';
  i := 0;
  while Cells[i] < p do i := i + 1;
  Print(i);
  j := 4;
  while p < Cells[j] do j := j - 1;
  Print(j);
  p := 'bb';
  while p < Cells[j] do j := j - 1;
  Print(j);
  Print(p);
  { numbers, as the general comparison relates them }
  for n := 0 to 4 do Cells[n] := n * 10;
  p := 25;
  i := 0;
  while Cells[i] < p do i := i + 1;
  Print(i);
  j := 4;
  while p < Cells[j] do j := j - 1;
  Print(j);
  { a step past 32 bits goes on as a 64-bit integer }
  i := 2147483646;
  while i < 2147483649 do i := i + 1;
  Print(i);
  Print(TypeOf(i));
  CallCatch('ReadBad');
  CallCatch('ReadBadOnTheRight');
  CallCatch('CompareBad');
end.

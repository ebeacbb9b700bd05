program p;

function PrintMixed: Integer;
begin
  Print([2, 'a', 5]);
end;

function PrintEmpty: Integer;
begin
  Print([]);
end;

function PrintShort: Integer;
begin
  Print([3, 'a']);
end;

begin
  Print([2, 'a', 'b']);
  PrintError([1, 'x']);
  Print([1, 'a', 5]);
  Print([0]);
  Out('still here');
  Try('PrintMixed');
  Try('PrintEmpty');
  Try('PrintShort');
end.
